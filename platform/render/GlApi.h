#pragma once
// The OpenGL 3.3 core API as this layer calls it.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
