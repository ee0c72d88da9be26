#include "render/textures.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>
#include <GL/gl.h>

#include "boxes/message_box.h"
#include "render/dib_loader.h"

const char TextureFileNames[TextureCount][20] = {
    "data/font.bmp",    // FontTextureSlot
    "data/textura.bmp", // CubeTextureSlot
};

uint32_t TextureTable[TextureCount] = {};

constexpr GLint TextureComponents = 3;
// The decoder's rows are packed, 3 x width bytes each; OpenGL's initial unpack alignment
// would read every row from a 4-byte boundary, and past the end of the pixel block.
constexpr GLint PackedRowAlignment = 1;
// The initial unpack alignment, which the rest of the program leaves in place.
constexpr GLint InitialUnpackAlignment = 4;

ImageRecord* LoadBitmapFile(const char* name)
{
    if (!name)
        return nullptr;
    // Only an existence test: a missing file gets the caller's box, not the loader's.
    FILE* file = std::fopen(name, "r");
    if (!file)
        return nullptr;
    std::fclose(file);
    return LoadDibImage(name);
}

int LoadTextures()
{
    int result = 1;
    for (int slot = 0; slot < TextureCount; ++slot) {
        ImageRecord* image = LoadBitmapFile(TextureFileNames[slot]);
        if (!image) {
            ShowMessageBox(nullptr, "Chyba na\xE8\xEDtania obr\xE1zka.", TextureFileNames[slot],
                           MB_OK | MB_ICONERROR);
            result = 0;
            continue;
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        TextureTable[slot] = name;
        glBindTexture(GL_TEXTURE_2D, TextureTable[slot]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, PackedRowAlignment);
        glTexImage2D(GL_TEXTURE_2D, 0, TextureComponents, image->width, image->height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, image->pixels);
        glPixelStorei(GL_UNPACK_ALIGNMENT, InitialUnpackAlignment);
        if (image->pixels)
            std::free(image->pixels);
        std::free(image);
    }
    return result;
}
