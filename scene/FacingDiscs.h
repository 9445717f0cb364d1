#pragma once

#include <irrTypes.h>
#include <vector3d.h>

#include <string>
#include <vector>

// Spheres drawn as flat outlines facing the eye and shaded per pixel by a shader: a sphere on a software
// renderer then costs a polygon of as many corners as its outline needs, where a mesh that carries the
// light in its corners costs ten to twenty times the triangles.
//
// The outline lies in the plane where the eye's tangent cone touches the sphere, so it covers what the
// sphere covers on screen, and its depth lies between the sphere's front and its centre: spheres hide one
// another as they do, and link lines must end at the spheres' surfaces, as inside the outline's plane they
// would show on its face.

// A mesh with corners on the sphere has an outline of flats that all sink into the round outline. Blown up
// by this factor, its corners stand out of the sphere as far as its flats sink in, so the outline strays
// from the round one half as far.
double StraddleScale(irr::u32 segments);

// Corners of the outline of the sphere at `centre` of `radius`, seen from `eye` outside it, with
// `segments` corners, blown up as the meshes' outlines are so that its flats and corners straddle the round
// outline. The triangles of OutlineTriangles face the eye as the front faces of Irrlicht's sphere do.
std::vector<irr::core::vector3df> FacingOutline(const irr::core::vector3df& centre, float radius,
                                                const irr::core::vector3df& eye, irr::u32 segments);

// Triangles, three corner indices each, that fill a convex polygon of `corners` corners: ears cut off
// round and round, so that none is a long sliver, which a rasteriser walks at a loss.
std::vector<irr::u16> OutlineTriangles(irr::u32 corners);

// The shader pair for the outlines. Each corner carries the sphere's centre as its normal, its radius as
// the first texture coordinate and the tint of its material as its colour; the world transformation is the
// identity. It follows the fixed pipeline's light for the first light, a point light, with a local viewer
// and separate specular colour, as the spheres' solid material has it, with the colour of the material's
// diffuse light from the vertex.
extern const char* const FACING_DISC_VERTEX_SHADER;
// The pixel shader, for a material of `shininess`. Where MultipliesShine, the shine's power is multiplied
// out from squares: a software renderer takes a power of any exponent as a logarithm and an exponential at
// every pixel, at several times the cost.
std::string FacingDiscPixelShader(float shininess);
// Whether `shininess` is a whole number from 1 up to the fixed pipeline's highest, 128.
bool MultipliesShine(float shininess);
