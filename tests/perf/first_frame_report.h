#pragma once

// Notes the time of a step of the start-up (at most 24 are kept), for the report below.
void MarkMilestone(const char* name);

// With --report on the command line, writes to standard output the wall-clock time of this
// point (Unix epoch seconds) and how long after the process was created each marked step
// and this point were reached: where a start-up run's time goes, next to the whole-process
// time measured from outside. Says nothing otherwise.
void ReportFirstSwap(const char* who);
