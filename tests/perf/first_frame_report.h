#pragma once

// Notes the time of a step of the start-up (at most 24 are kept), for the report below.
void MarkMilestone(const char* name);

// With --report on the command line, writes to standard output how long after the process
// was created each marked step and this point were reached: the in-process share of a
// start-up run and where it goes, next to the whole-process time measured from outside.
// Says nothing otherwise.
void ReportFirstSwap(const char* who);
