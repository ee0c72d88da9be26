#pragma once

// Puts every program-wide variable of every module back to its start value, through the
// reset function that each module keeps beside its own state. Handles held by the render
// window are not touched: CloseRenderWindow releases them. For tests, which run many
// program lives in one process.
void ResetProgramState();
