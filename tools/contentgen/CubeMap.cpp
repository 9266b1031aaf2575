#include "tools/contentgen/CubeMap.h"

#include <algorithm>
#include <cmath>

#include "tools/contentgen/MathTypes.h"

namespace contentgen {

namespace {

// Light arriving from direction d (unit, y up).
Vec3 Studio(Vec3 d) {
    Vec3 horizon{0.78, 0.80, 0.86};
    Vec3 ceiling{0.92, 0.93, 0.97};
    Vec3 floor{0.55, 0.48, 0.42};
    Vec3 c = d.y >= 0 ? Lerp(horizon, ceiling, std::pow(d.y, 0.6))
                      : Lerp(horizon, floor, std::pow(-d.y, 0.5));
    // Key softbox above and in front, a smaller fill to the right, a cool rim behind.
    auto lobe = [&](Vec3 at, double width, Vec3 colour) {
        double k = Dot(d, Normalized(at));
        return colour * std::exp((k - 1) / width);
    };
    c = c + lobe({-0.4, 0.8, -0.5}, 0.06, {0.45, 0.44, 0.40});
    c = c + lobe({0.8, 0.3, -0.4}, 0.05, {0.18, 0.19, 0.20});
    c = c + lobe({0.0, 0.3, 1.0}, 0.08, {0.10, 0.13, 0.20});
    return c;
}

// Direction of a texel of a face, by the usual cube face layout (+x, -x, +y, -y, +z, -z).
Vec3 FaceDirection(int face, double u, double v) {
    switch (face) {
        case 0:
            return {1, -v, -u};
        case 1:
            return {-1, -v, u};
        case 2:
            return {u, 1, v};
        case 3:
            return {u, -1, -v};
        case 4:
            return {u, -v, 1};
        default:
            return {-u, -v, -1};
    }
}

}  // namespace

std::vector<std::uint8_t> StudioCubeMapDds(int size) {
    std::vector<std::uint8_t> out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::uint32_t caps = 0x1, height = 0x2, width = 0x4, pitch = 0x8, pixelFormat = 0x1000,
                        mipCount = 0x20000;
    u32(0x20534444);  // "DDS "
    u32(124);
    u32(caps | height | width | pitch | pixelFormat | mipCount);
    u32(static_cast<std::uint32_t>(size));
    u32(static_cast<std::uint32_t>(size));
    u32(static_cast<std::uint32_t>(size * 4));
    u32(0);  // depth
    u32(1);  // one level
    for (int i = 0; i < 11; ++i) u32(0);
    u32(32);          // pixel format size
    u32(0x40 | 0x1);  // RGB with alpha
    u32(0);
    u32(32);
    u32(0x00FF0000);
    u32(0x0000FF00);
    u32(0x000000FF);
    u32(0xFF000000);
    u32(0x1000 | 0x8);                                               // texture, complex (six faces)
    u32(0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000);  // cube map, all faces
    u32(0);
    u32(0);
    u32(0);
    for (int face = 0; face < 6; ++face) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                double u = (x + 0.5) / size * 2 - 1, v = (y + 0.5) / size * 2 - 1;
                Vec3 c = Studio(Normalized(FaceDirection(face, u, v)));
                auto byte = [](double value) {
                    return static_cast<std::uint8_t>(
                        std::lround(std::clamp(value, 0.0, 1.0) * 255));
                };
                out.push_back(byte(c.z));  // B, G, R, A in memory
                out.push_back(byte(c.y));
                out.push_back(byte(c.x));
                out.push_back(255);
            }
        }
    }
    return out;
}

}  // namespace contentgen
