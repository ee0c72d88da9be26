#pragma once

// The threads of this process that Windows knows of (a Toolhelp snapshot); -1 when no
// snapshot could be taken.
int CountProcessThreads();
