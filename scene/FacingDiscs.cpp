#include "scene/FacingDiscs.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

using namespace irr;

namespace {

constexpr double PI = 3.14159265358979323846;

} // namespace

double StraddleScale(u32 segments) {
    return 2.0 / (1.0 + std::cos(PI / segments));
}

std::vector<core::vector3df> FacingOutline(const core::vector3df& centre, float radius,
                                           const core::vector3df& eye, u32 segments) {
    core::vector3df toEye = eye - centre;
    const f32 distance = toEye.getLength();
    toEye /= distance;
    // The cone from the eye touches the sphere on a circle that lies radius² / distance toward the eye.
    const f32 touchRatio = radius / distance;
    const core::vector3df middle = centre + toEye * (radius * touchRatio);
    const auto circleRadius = static_cast<f32>(
        radius * std::sqrt(std::max(0.0f, 1.0f - touchRatio * touchRatio)) * StraddleScale(segments));
    core::vector3df across =
        std::fabs(toEye.X) < 0.9f ? core::vector3df(1.0f, 0.0f, 0.0f) : core::vector3df(0.0f, 0.0f, 1.0f);
    across = (across - toEye * across.dotProduct(toEye)).normalize();
    const core::vector3df up = toEye.crossProduct(across);
    std::vector<core::vector3df> corners(segments);
    for (u32 i = 0; i < segments; ++i) {
        const double angle = 2.0 * PI * i / segments;
        corners[i] =
            middle + (across * static_cast<f32>(std::cos(angle)) + up * static_cast<f32>(std::sin(angle))) *
                         circleRadius;
    }
    return corners;
}

std::vector<u16> OutlineTriangles(u32 corners) {
    std::vector<u16> triangles;
    std::vector<u16> ring(corners);
    for (u32 i = 0; i < corners; ++i) {
        ring[i] = static_cast<u16>(i);
    }
    // Each round cuts off every other corner, halving the ring, until a triangle or less is left.
    while (ring.size() >= 3) {
        std::vector<u16> kept;
        for (size_t i = 0; i < ring.size(); i += 2) {
            kept.push_back(ring[i]);
            if (i + 2 <= ring.size()) {
                triangles.insert(triangles.end(), {ring[i], ring[i + 1], ring[(i + 2) % ring.size()]});
            }
        }
        ring = std::move(kept);
    }
    return triangles;
}

// In eye space, with the eye at the origin. The outline's corners are the sphere's normals' offsets from
// the way to the eye, divided by the radius: linear across the outline's plane, so interpolated exactly,
// and at the rim the normal's part across the view. Each pixel then finds its normal on the sphere with one
// square root. The light and the halfway vector are taken at the centre for the whole sphere, as the meshes
// turn their shine's pole by them, and so is all that the light's colours and its fall with distance give:
// each pixel is left only what varies across the sphere.
const char* const FACING_DISC_VERTEX_SHADER = R"(#version 130
out vec4 across;
flat out vec2 along;
flat out vec3 unlit;
flat out vec3 diffuseLight;
flat out vec3 specularLight;
flat out vec4 tint;
void main() {
    vec3 corner = (gl_ModelViewMatrix * gl_Vertex).xyz;
    vec3 centre = (gl_ModelViewMatrix * vec4(gl_Normal, 1.0)).xyz;
    float radius = gl_MultiTexCoord0.x;
    float distance = length(centre);
    vec3 toEye = -centre / distance;
    vec3 offset = (corner - (centre + toEye * (radius * radius / distance))) / radius;
    vec3 toLightFromCentre = gl_LightSource[0].position.xyz - centre;
    vec3 toLight = normalize(toLightFromCentre);
    vec3 halfway = normalize(toLight + toEye);
    vec3 side = normalize(cross(toEye, abs(toEye.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, 1.0)));
    across = vec4(dot(offset, side), dot(offset, cross(toEye, side)), dot(offset, toLight), dot(offset, halfway));
    float lightDistance = max(length(toLightFromCentre) - radius * dot(toEye, toLight), 0.0);
    float attenuation = 1.0 / (gl_LightSource[0].constantAttenuation +
                               lightDistance * (gl_LightSource[0].linearAttenuation +
                                                lightDistance * gl_LightSource[0].quadraticAttenuation));
    along = vec2(dot(toEye, toLight), dot(toEye, halfway));
    unlit = gl_FrontLightModelProduct.sceneColor.rgb + attenuation * gl_FrontLightProduct[0].ambient.rgb;
    diffuseLight = attenuation * gl_LightSource[0].diffuse.rgb;
    specularLight = attenuation * gl_FrontLightProduct[0].specular.rgb;
    tint = gl_Color;
    gl_Position = ftransform();
}
)";

bool MultipliesShine(float shininess) {
    return shininess >= 1.0f && shininess <= 128.0f && std::floor(shininess) == shininess;
}

std::string FacingDiscPixelShader(float shininess) {
    std::string shine = "pow(lighting.y, gl_FrontMaterial.shininess)";
    std::string squares;
    if (MultipliesShine(shininess)) {
        const auto exponent = static_cast<u32>(shininess);
        // lighting.y to the powers of two, each the square of the one before, and the product of those the
        // exponent's bits ask for.
        shine.clear();
        for (u32 bit = 0; (exponent >> bit) != 0; ++bit) {
            const std::string square = "square" + std::to_string(bit);
            squares +=
                "    float " + square + " = " +
                (bit == 0 ? std::string("lighting.y")
                          : "square" + std::to_string(bit - 1) + " * square" + std::to_string(bit - 1)) +
                ";\n";
            if ((exponent >> bit) & 1U) {
                shine += (shine.empty() ? "" : " * ") + square;
            }
        }
    }
    return R"(#version 130
in vec4 across;
flat in vec2 along;
flat in vec3 unlit;
flat in vec3 diffuseLight;
flat in vec3 specularLight;
flat in vec4 tint;
void main() {
    float facing = sqrt(max(1.0 - dot(across.xy, across.xy), 0.0));
    vec2 lighting = max(across.zw + facing * along, 0.0);
)" + squares +
           "    float shine = lighting.x > 0.0 ? " + shine + R"( : 0.0;
    gl_FragColor = vec4(min(unlit + lighting.x * diffuseLight, 1.0) * tint.rgb + shine * specularLight, tint.a);
}
)";
}
