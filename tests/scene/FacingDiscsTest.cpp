#include "scene/FacingDiscs.h"

#include "support/MeshWinding.h"

#include <irrlicht.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <string>

using namespace irr;

namespace {

// How far, as a share of the radius, the eye's ray through `point` passes from the centre.
float rayDistance(const core::vector3df& eye, const core::vector3df& point, const core::vector3df& centre,
                  float radius) {
    const core::vector3df way = (point - eye).normalize();
    return (centre - eye).crossProduct(way).getLength() / radius;
}

// Sign of the winding that Irrlicht's own sphere gives the faces seen from outside; 0 when they disagree.
float stockWinding() {
    IrrlichtDevice* device = createDevice(video::EDT_NULL);
    scene::IMesh* stock = device->getSceneManager()->getGeometryCreator()->createSphereMesh(10.0f, 16, 8);
    const auto [outwards, inwards] = windingOf(stock->getMeshBuffer(0));
    stock->drop();
    device->drop();
    return inwards == 0 && outwards > 0 ? 1.0f : outwards == 0 && inwards > 0 ? -1.0f : 0.0f;
}

} // namespace

// Seen from the eye, the corners stand out of the sphere's outline and the middles of the flats sink into
// it, each by at most the outline's error; all lie in the plane where the eye's cone touches the sphere, and
// the triangles face the eye as Irrlicht's sphere's front faces do.
TEST(FacingOutline, StraddlesTheOutlineSeenFromTheEyeInTheTouchingPlane) {
    const float winding = stockWinding();
    ASSERT_NE(winding, 0.0f);
    const struct {
        const char* view;
        core::vector3df centre;
        float radius;
        core::vector3df eye;
        u32 segments;
    } cases[] = {
        {"far, few corners", {0.0f, 0.0f, 0.0f}, 10.0f, {0.0f, 0.0f, -2000.0f}, 6},
        {"near, from aside", {100.0f, -40.0f, 30.0f}, 5.0f, {80.0f, -30.0f, 45.0f}, 24},
        {"close by, from above", {0.0f, -3000.0f, 0.0f}, 10.0f, {1.0f, -2988.0f, 2.0f}, 50},
        {"along the axis the plane starts from", {0.0f, 0.0f, 0.0f}, 10.0f, {300.0f, 0.0f, 0.0f}, 16},
    };
    for (const auto& view : cases) {
        SCOPED_TRACE(view.view);
        const std::vector<core::vector3df> corners =
            FacingOutline(view.centre, view.radius, view.eye, view.segments);
        ASSERT_EQ(corners.size(), view.segments);
        const float distance = view.eye.getDistanceFrom(view.centre);
        const core::vector3df toEye = (view.eye - view.centre).normalize();
        const double error = StraddleScale(view.segments) - 1.0;
        for (u32 i = 0; i < view.segments; ++i) {
            const core::vector3df& corner = corners[i];
            const core::vector3df middle = (corner + corners[(i + 1) % view.segments]) / 2.0f;
            EXPECT_NEAR((corner - view.centre).dotProduct(toEye), view.radius * view.radius / distance,
                        1e-3f);
            EXPECT_GT(rayDistance(view.eye, corner, view.centre, view.radius), 1.0f) << "corner " << i;
            EXPECT_LE(rayDistance(view.eye, corner, view.centre, view.radius), 1.0 + error * 1.01)
                << "corner " << i;
            EXPECT_LT(rayDistance(view.eye, middle, view.centre, view.radius), 1.0f) << "flat " << i;
            EXPECT_GE(rayDistance(view.eye, middle, view.centre, view.radius), 1.0 - error * 1.01)
                << "flat " << i;
        }
        const std::vector<u16> triangles = OutlineTriangles(view.segments);
        for (size_t i = 0; i < triangles.size(); i += 3) {
            const core::vector3df& a = corners[triangles[i]];
            const core::vector3df& b = corners[triangles[i + 1]];
            const core::vector3df& c = corners[triangles[i + 2]];
            EXPECT_GT((b - a).crossProduct(c - a).dotProduct(toEye) * winding, 0.0f) << "triangle " << i / 3;
        }
    }
}

// The triangles of a convex polygon cover it once: as many as a polygon takes, every corner used, and
// together the polygon's area, all wound one way.
TEST(OutlineTriangles, CoverThePolygonOnceWithoutOverlap) {
    for (const u32 corners : {3u, 4u, 5u, 6u, 7u, 8u, 10u, 12u, 16u, 20u, 24u, 32u, 40u, 50u}) {
        SCOPED_TRACE(corners);
        const std::vector<u16> triangles = OutlineTriangles(corners);
        ASSERT_EQ(triangles.size(), 3 * (corners - 2));
        std::vector<bool> used(corners, false);
        double area = 0.0;
        const auto at = [corners](u16 corner) {
            const double angle = 2.0 * 3.14159265358979323846 * corner / corners;
            return std::pair(std::cos(angle), std::sin(angle));
        };
        for (size_t i = 0; i < triangles.size(); i += 3) {
            const auto [ax, ay] = at(triangles[i]);
            const auto [bx, by] = at(triangles[i + 1]);
            const auto [cx, cy] = at(triangles[i + 2]);
            const double twice = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
            EXPECT_GT(twice, 1e-9) << "triangle " << i / 3;
            area += twice / 2.0;
            for (size_t k = i; k < i + 3; ++k) {
                ASSERT_LT(triangles[k], corners);
                used[triangles[k]] = true;
            }
        }
        EXPECT_NEAR(area, corners / 2.0 * std::sin(2.0 * 3.14159265358979323846 / corners), 1e-9);
        EXPECT_EQ(std::count(used.begin(), used.end(), true), corners);
    }
}

// The power the pixel shader raises the shine to, read back from its squares and their product; none when
// it leaves the power to pow().
std::optional<u32> multipliedPower(const std::string& shader) {
    std::map<std::string, u32> powers{{"lighting.y", 1}};
    const std::regex square(R"(float (square\d+) = (lighting\.y|(square\d+) \* (square\d+));)");
    for (std::sregex_iterator it(shader.begin(), shader.end(), square), end; it != end; ++it) {
        const std::smatch& match = *it;
        powers[match[1]] = match[3].matched ? powers.at(match[3]) + powers.at(match[4]) : 1;
    }
    std::smatch shine;
    if (!std::regex_search(shader, shine,
                           std::regex(R"(float shine = lighting\.x > 0\.0 \? (.*) : 0\.0;)"))) {
        return std::nullopt;
    }
    u32 power = 0;
    const std::string product = shine[1];
    const std::regex factor(R"(square\d+)");
    for (std::sregex_iterator it(product.begin(), product.end(), factor), end; it != end; ++it) {
        power += powers.at(it->str());
    }
    return power == 0 ? std::nullopt : std::optional<u32>(power);
}

TEST(FacingDiscPixelShader, MultipliesOutWholeShininessesThatThePipelineTakes) {
    for (const float whole : {1.0f, 2.0f, 3.0f, 50.0f, 64.0f, 127.0f, 128.0f}) {
        const std::string shader = FacingDiscPixelShader(whole);
        EXPECT_EQ(multipliedPower(shader), static_cast<u32>(whole)) << shader;
        EXPECT_EQ(shader.find("pow("), std::string::npos) << shader;
    }
    for (const float other : {0.0f, 0.5f, 50.5f, 129.0f, -2.0f}) {
        const std::string shader = FacingDiscPixelShader(other);
        EXPECT_EQ(multipliedPower(shader), std::nullopt) << shader;
        EXPECT_NE(shader.find("pow(lighting.y, gl_FrontMaterial.shininess)"), std::string::npos) << shader;
    }
}
