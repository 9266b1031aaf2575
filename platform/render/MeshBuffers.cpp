/*
 * Draws one subset of a mesh from GL buffers that are made at its first draw and then kept in the
 * mesh itself. Later draws reuse them and copy the vertices again when the mesh's version has
 * changed; the indices are uploaded once.
 */
#include "platform/render/MeshBuffers.h"

#include <cstddef>

#include "platform/render/GlApi.h"

namespace platform {
namespace {

// Lives as long as the mesh holds it, and its destructor calls GL, so the device must be current
// when the last owner lets go.
struct DeviceBuffers {
    unsigned vertexArray = 0;
    unsigned vertexBuffer = 0;
    unsigned indexBuffer = 0;
    std::uint64_t version = 0;
    std::size_t vertexCount = 0;

    ~DeviceBuffers() {
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteBuffers(1, &indexBuffer);
    }
};

// Leaves the vertex array bound, which the draw call that follows relies on.
DeviceBuffers* Prepare(MeshData* mesh) {
    auto* buffers = static_cast<DeviceBuffers*>(mesh->deviceBuffers.get());
    if (!buffers) {
        auto made = std::make_shared<DeviceBuffers>();
        glGenVertexArrays(1, &made->vertexArray);
        glGenBuffers(1, &made->vertexBuffer);
        glGenBuffers(1, &made->indexBuffer);
        glBindVertexArray(made->vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, made->vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, mesh->vertices.size() * sizeof(Vertex), mesh->vertices.data(),
                     GL_DYNAMIC_DRAW);
        // This binding is stored in the vertex array, so the array has to be bound first. The
        // attribute pointers below likewise capture the vertex buffer bound at that moment.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, made->indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.size() * sizeof(std::uint32_t),
                     mesh->indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, texCoord)));
        made->version = mesh->version;
        made->vertexCount = mesh->vertices.size();
        buffers = made.get();
        mesh->deviceBuffers = std::move(made);
        return buffers;
    }
    glBindVertexArray(buffers->vertexArray);
    if (buffers->version != mesh->version && buffers->vertexCount == mesh->vertices.size()) {
        glBindBuffer(GL_ARRAY_BUFFER, buffers->vertexBuffer);
        // Writes into the existing storage and cannot enlarge it, hence the equal vertex count
        // required above.
        glBufferSubData(GL_ARRAY_BUFFER, 0, mesh->vertices.size() * sizeof(Vertex),
                        mesh->vertices.data());
        buffers->version = mesh->version;
    }
    return buffers;
}

}  // namespace

void DrawSubset(MeshData* mesh, std::size_t subset) {
    if (subset >= mesh->subsets.size() || mesh->vertices.empty()) return;
    const Subset& range = mesh->subsets[subset];
    if (range.faceCount == 0) return;
    Prepare(mesh);
    // The offset is in bytes: firstFace 2 starts at 2 * 3 * 4 = 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.faceCount * 3), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::size_t>(range.firstFace) * 3 *
                                           sizeof(std::uint32_t)));
    // Keeps later index buffer bindings from altering this mesh's vertex array.
    glBindVertexArray(0);
}

}  // namespace platform
