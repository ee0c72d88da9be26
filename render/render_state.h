#pragma once

// Maps the client area onto the perspective view volume; a height of 0 counts as 1.
// Leaves the modelview matrix current and set to the identity.
void ResizeViewport(int width, int height);

// Loads the textures and sets the fixed-function state every frame relies on.
// Returns 0 (with nothing set) when a texture failed to load.
int InitRenderState();
