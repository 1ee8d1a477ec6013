// OpenGL ES 3.0 backend: instanced meshes with a lit and an unlit shading path, render textures as
// framebuffer objects, and the 2D overlay pass.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// Locations 0 to 3 advance per vertex and 4 to 8 per instance, and must match the attribute setup
// in UploadMesh. The four i_m vectors are the columns of the model matrix. Texture scale and
// offset apply before V is flipped: with scale 2 and offset 0.1, a mesh V of 0.25 becomes 0.6 and
// is sampled at 0.4.
const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 i_m0;
layout(location = 5) in vec4 i_m1;
layout(location = 6) in vec4 i_m2;
layout(location = 7) in vec4 i_m3;
layout(location = 8) in vec4 i_color;
uniform mat4 u_viewProj;
uniform vec4 u_texST;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec3 v_world;
void main() {
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec4 w = m * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_normal = mat3(m) * a_normal;
    vec2 uv = a_uv * u_texST.xy + u_texST.zw;
    v_uv = vec2(uv.x, 1.0 - uv.y);
    v_color = a_color * i_color;
    gl_Position = u_viewProj * w;
}
)";

// Normals go through the model's rotation and scale: exact for the uniform scales the game uses,
// and close enough for the stretched boxes of the scenery.
const char* kMeshFs = R"(#version 300 es
precision highp float;
uniform sampler2D u_tex;
uniform vec4 u_color;
uniform vec3 u_emission;
uniform int u_lit;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform int u_fog;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
uniform vec3 u_eye;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec3 v_world;
out vec4 o_color;
void main() {
    vec4 c = texture(u_tex, v_uv) * u_color * v_color;
    vec3 rgb = c.rgb;
    if (u_lit == 1) {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        vec3 l = -normalize(u_lightDir);
        float diffuse = max(dot(n, l), 0.0);
        // Sky above, ground bounce below.
        vec3 ambient = u_ambient * (0.8 + 0.2 * n.y);
        vec3 v = normalize(u_eye - v_world);
        float spec = pow(max(dot(n, normalize(l + v)), 0.0), 32.0) * 0.25;
        rgb = rgb * (ambient + u_lightColor * diffuse) + u_lightColor * spec * diffuse + u_emission;
    }
    if (u_fog == 1) {
        float d = length(v_world - u_eye);
        float f = clamp((d - u_fogRange.x) / (u_fogRange.y - u_fogRange.x), 0.0, 1.0);
        rgb = mix(rgb, u_fogColor, f);
    }
    o_color = vec4(rgb, c.a);
}
)";

// Overlay positions are pixels from the top left. On a screen 800 wide, x = 200 gives 200 / 800 *
// 2 - 1 = -0.5, while y is negated so that y = 0 lands on the top edge. UVs pass through without
// the flip that the mesh shader applies.
const char* kOverlayVs = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// The vertex colour multiplies the texel, so plain coloured shapes use this same program with the
// white texture bound.
const char* kOverlayFs = R"(#version 300 es
precision mediump float;
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() { o_color = texture(u_tex, v_uv) * v_color; }
)";

// Returns 0 with the driver's log in `error` on failure and leaves `error` alone on success. GL
// never names a shader 0, so the value is free to mean failure. The caller owns the returned
// shader.
GLuint Compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero filled, so it is a valid string even if the driver writes nothing. Longer logs are
        // cut to 1023 characters.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Compiles both stages and returns a program the caller must delete, or 0 with `error` set. Each
// early exit releases what was created before it.
GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The linked program no longer needs these. Deleting an attached shader only marks it, and it
    // goes away with the program. Doing this before the status check covers both outcomes.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Layout of one vertex in a mesh's buffer: 12 + 12 + 8 + 4 = 36 bytes. UploadMesh takes the
// offsets from this struct, but its component counts and types are written by hand and must follow
// a change here.
struct PackedVertex {
    float pos[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which truncates to
// 255. Clamping first keeps colours brighter than 1 from overflowing the byte.
uint8_t Byte(float f) {
    return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f);
}

// Meshes, textures and render textures carry a handle that is a slot index plus one, with 0 for
// none. A handle counts only if the slot's owner is the same object, so stale or copied handles
// lead to a fresh slot. The GL context must be current for the calls that touch GL, including the
// destructor.
class GlBackend final : public RenderBackend {
  public:
    // Must succeed before the other methods are used. After a failure the object can still be
    // destroyed, because the members not yet created are 0 and GL ignores deletes of that name.
    bool Init(std::string& error) {
        render_detail::ReleasedTargets().clear();  // handles of an earlier backend mean nothing here
        meshProg_ = Link(kMeshVs, kMeshFs, error);
        if (!meshProg_) return false;
        overlayProg_ = Link(kOverlayVs, kOverlayFs, error);
        if (!overlayProg_) return false;
        // A uniform the linker removed yields -1, and glUniform calls ignore that location, so the
        // results need no check.
        const auto loc = [&](const char* n) { return glGetUniformLocation(meshProg_, n); };
        uViewProj_ = loc("u_viewProj");
        uTexST_ = loc("u_texST");
        uColor_ = loc("u_color");
        uEmission_ = loc("u_emission");
        uLit_ = loc("u_lit");
        uLightDir_ = loc("u_lightDir");
        uLightColor_ = loc("u_lightColor");
        uAmbient_ = loc("u_ambient");
        uFog_ = loc("u_fog");
        uFogColor_ = loc("u_fogColor");
        uFogRange_ = loc("u_fogRange");
        uEye_ = loc("u_eye");
        // glUniform writes to the program in use, so each program is made current first. The
        // sampler's unit is stored in the program, so setting it once is enough.
        glUseProgram(meshProg_);
        glUniform1i(loc("u_tex"), 0);
        glUseProgram(overlayProg_);
        glUniform1i(glGetUniformLocation(overlayProg_, "u_tex"), 0);
        uScreen_ = glGetUniformLocation(overlayProg_, "u_screen");

        // Draw fills this buffer for each batch. It must exist before the first UploadMesh, which
        // points the mesh's instance attributes at it.
        glGenBuffers(1, &instanceVbo_);
        // One white texel stands in where a material or overlay command has no texture: it samples
        // as 1.0 and leaves the other colour factors unchanged.
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // The default minifying filter expects mipmaps. With only level 0 present the texture
        // would be incomplete and sample as black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenVertexArrays(1, &overlayVao_);
        glGenBuffers(1, &overlayVbo_);
        glGenBuffers(1, &overlayIbo_);
        // The vertex array records the attribute pointers and the index buffer binding, but not
        // the array buffer binding. That is why DrawOverlay binds overlayVbo_ again before
        // uploading.
        glBindVertexArray(overlayVao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
        const GLsizei stride = sizeof(render::Vertex2D);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(render::Vertex2D, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(render::Vertex2D, u)));
        glEnableVertexAttribArray(2);
        // Normalised, so the four bytes starting at `r` reach the shader as 0..1.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(render::Vertex2D, r)));
        glBindVertexArray(0);
        // Rows are tightly packed in both directions. ReadPixels relies on this when it steps
        // through rows of exactly width * 4 bytes.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL keeps an error until it is asked for, so this single check covers the setup calls
        // above.
        const GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            error = "OpenGL error " + std::to_string(err) + " while setting up the renderer";
            return false;
        }
        return true;
    }

    // Handles stored in meshes and textures are not reset here. A later backend rejects them
    // through its owner check and uploads again.
    ~GlBackend() override {
        for (auto& m : meshes_) DeleteMesh(m);
        for (auto& t : textures_)
            if (t.tex) glDeleteTextures(1, &t.tex);
        for (auto& t : targets_) DeleteTarget(t);
        glDeleteBuffers(1, &instanceVbo_);
        glDeleteTextures(1, &white_);
        glDeleteVertexArrays(1, &overlayVao_);
        glDeleteBuffers(1, &overlayVbo_);
        glDeleteBuffers(1, &overlayIbo_);
        glDeleteProgram(meshProg_);
        glDeleteProgram(overlayProg_);
    }

    const char* name() const override { return "gles3"; }
    bool drawsPixels() const override { return true; }

    // Records the screen size that ReadPixels uses and frees GL objects that are no longer needed,
    // before the frame's cameras draw.
    void BeginFrame(int w, int h) override {
        screenW_ = w;
        screenH_ = h;
        // The exchange empties the shared list as it is taken, so a handle is processed once.
        // DeleteTarget resets the slot, which TargetFbo can then reuse.
        for (uint32_t handle : std::exchange(render_detail::ReleasedTargets(), {}))
            if (handle > 0 && handle <= targets_.size()) DeleteTarget(targets_[handle - 1]);
        // The counter rises first, so the sweeps fall on frames 120, 240 and so on. Until then a
        // dead mesh or texture keeps its GL memory and its slot.
        if (++frame_ % 120 == 0) Sweep();
    }

    // Clears the camera's rectangle and sets the program, unit and per-camera uniforms that Draw
    // relies on. DrawOverlay switches programs, so meshes drawn after it need a new BeginCamera.
    void BeginCamera(const CameraPass& pass) override {
        // Kept because Draw combines the camera's fog settings with those of the material.
        pass_ = pass;
        GLuint fbo = 0;
        if (pass.target) fbo = TargetFbo(*pass.target);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        const GLint x = static_cast<GLint>(pass.viewport.x), y = static_cast<GLint>(pass.viewport.y);
        const GLsizei w = static_cast<GLsizei>(pass.viewport.width),
                      h = static_cast<GLsizei>(pass.viewport.height);
        glViewport(x, y, w, h);
        // glClear ignores the viewport but obeys the scissor box. Without it, a camera covering
        // half the target would wipe the other half too.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        // glClear also obeys the write masks, and a transparent batch turns depth writes off. With
        // the mask still off, the depth clear would do nothing.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (pass.clearFlags == CameraClearFlags::SolidColor) {
            glClearColor(pass.background.r, pass.background.g, pass.background.b, pass.background.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        } else if (pass.clearFlags == CameraClearFlags::Depth) {
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_DEPTH_TEST);
        // Less-or-equal lets a later surface at exactly the same depth draw over an earlier one.
        glDepthFunc(GL_LEQUAL);
        // Clockwise triangles are the front. This decides both which side is culled and what
        // gl_FrontFacing reports, by which the lit shader turns normals toward the viewer.
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);

        glUseProgram(meshProg_);
        // Applied right to left: world to camera, then camera to clip. GL_FALSE below means the
        // array is passed as column-major, without a transpose.
        const Matrix4x4 vp = pass.projection * pass.view;
        glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, vp.m);
        glUniform3f(uLightDir_, pass.lightDirection.x, pass.lightDirection.y, pass.lightDirection.z);
        glUniform3f(uLightColor_, pass.lightColor.r, pass.lightColor.g, pass.lightColor.b);
        glUniform3f(uAmbient_, pass.ambient.r, pass.ambient.g, pass.ambient.b);
        glUniform2f(uFogRange_, pass.fogStart, pass.fogEnd);
        glUniform3f(uEye_, pass.position.x, pass.position.y, pass.position.z);
        glActiveTexture(GL_TEXTURE0);
    }

    // Draws one mesh with one material, b.count times in a single call. Blend, cull and
    // depth-write state is set for each batch, so nothing leaks from the previous material.
    void Draw(const DrawBatch& b) override {
        const std::shared_ptr<Mesh>& mesh = *b.mesh;
        MeshEntry* e = UploadMesh(mesh);
        // Leaves before touching any material state when there is nothing to draw, for example
        // when no triangle of the mesh survived the index check in UploadMesh.
        if (!e || e->indexCount == 0 || b.count <= 0) return;
        const Material& m = *b.material;
        glUniform4f(uColor_, m.color.r, m.color.g, m.color.b, m.color.a);
        glUniform3f(uEmission_, m.emission.r, m.emission.g, m.emission.b);
        glUniform4f(uTexST_, m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                    m.mainTextureOffset.y);
        glUniform1i(uLit_, m.shader == ShaderKind::Lit ? 1 : 0);
        // Both the camera pass and the material must allow fog.
        const bool fog = pass_.fog && m.fog;
        glUniform1i(uFog_, fog ? 1 : 0);
        // Additive light fades into nothing rather than into the fog colour.
        const Color fc = m.blend == BlendMode::Additive ? Color::black() : pass_.fogColor;
        glUniform3f(uFogColor_, fc.r, fc.g, fc.b);
        glBindTexture(GL_TEXTURE_2D, m.mainTexture ? UploadTexture(m.mainTexture) : white_);
        if (m.doubleSided)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        // Blended surfaces still test against depth but do not write it, so they are hidden behind
        // opaque ones without blocking other blended surfaces behind them. Their result therefore
        // depends on the order of the batches.
        switch (m.blend) {
            case BlendMode::Opaque:
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
                break;
            case BlendMode::Alpha:
                glEnable(GL_BLEND);
                // Alpha has its own factors so that coverage adds up: 0.5 over an opaque 1.0 gives
                // 0.5 + 1.0 * 0.5 = 1.0. With the colour factors it would be 0.25 + 0.5 = 0.75,
                // leaving a hole in a render texture.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
                break;
            case BlendMode::Additive:
                glEnable(GL_BLEND);
                // Adds colour weighted by source alpha and leaves the target's alpha as it was.
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
                glDepthMask(GL_FALSE);
                break;
        }
        // Replaces the whole store but keeps the buffer's name, so the instance pointers recorded
        // in each mesh's vertex array stay valid.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(InstanceData)) * b.count, b.instances,
                     GL_STREAM_DRAW);
        glBindVertexArray(e->vao);
        // The null pointer is an offset of 0 into the index buffer recorded by the vertex array,
        // not client memory.
        glDrawElementsInstanced(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr, b.count);
        glBindVertexArray(0);
    }

    // Restores depth writes and turns blending off, since the last batch may have been a blended
    // one.
    void EndCamera() override {
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Draws the 2D list over the screen, in command order, and returns the number of draw calls
    // issued. The whole list is uploaded once and each command draws a range of its indices.
    int DrawOverlay(const render::DrawList2D& list, int w, int h) override {
        if (list.indices.empty() || w <= 0 || h <= 0) return 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        // Turning the test off also stops depth writes, so later commands simply cover earlier
        // ones.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(overlayProg_);
        glUniform2f(uScreen_, static_cast<float>(w), static_cast<float>(h));
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(overlayVao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(list.vertices.size() * sizeof(render::Vertex2D)),
                     list.vertices.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                     list.indices.data(), GL_STREAM_DRAW);
        int calls = 0;
        for (const auto& cmd : list.commands) {
            if (cmd.indexCount == 0) continue;
            // Skips a command whose range runs past the uploaded indices. The start is widened to
            // size_t before the addition so that the sum does not wrap in 32 bits.
            if (static_cast<size_t>(cmd.firstIndex) + cmd.indexCount > list.indices.size()) continue;
            // A width of zero or less means no clipping at all.
            if (cmd.clip.width > 0) {  // a clip of zero height hides the command
                // glScissor rejects negative sizes with an error and would keep the previous box,
                // so a negative height is raised to 0.
                const float ch = std::max(0.0f, cmd.clip.height);
                glEnable(GL_SCISSOR_TEST);
                const GLint sx = static_cast<GLint>(cmd.clip.x);
                // Clip rectangles count from the top, the scissor box from the bottom. With h =
                // 720, a clip at y = 100 and 50 high starts at 720 - 150 = 570.
                const GLint sy = static_cast<GLint>(static_cast<float>(h) - (cmd.clip.y + ch));
                glScissor(sx, sy, static_cast<GLsizei>(cmd.clip.width), static_cast<GLsizei>(ch));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glBindTexture(GL_TEXTURE_2D, cmd.texture ? UploadTexture(cmd.texture) : white_);
            // With an index buffer bound, the pointer argument is a byte offset: firstIndex 6
            // becomes 24.
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
            ++calls;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
        glDisable(GL_BLEND);
        return calls;
    }

    // Copies the screen, or a render texture that already has a framebuffer here, into `out` as
    // RGBA with the top row first. A target not yet drawn to by this backend returns false; none
    // is created for it.
    bool ReadPixels(const RenderTexture* target, render::Texture& out) override {
        GLuint fbo = 0;
        int w = screenW_, h = screenH_;
        if (target) {
            const uint32_t handle = target->backendHandle;
            if (handle == 0 || handle > targets_.size() || !targets_[handle - 1].fbo ||
                targets_[handle - 1].owner != target)
                return false;
            fbo = targets_[handle - 1].fbo;
            w = target->width();
            h = target->height();
        }
        if (w <= 0 || h <= 0) return false;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // Widened before multiplying, so the byte count is not computed in int.
        std::vector<uint8_t> rows(size_t(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (glGetError() != GL_NO_ERROR) return false;
        if (out.width() != w || out.height() != h) out.Resize(w, h);
        auto& px = out.MutablePixels();
        const size_t stride = size_t(w) * 4;
        // GL returns the bottom row first, so the rows are reversed: with h = 3, output row 0
        // comes from row 2.
        for (int y = 0; y < h; ++y)
            std::memcpy(px.data() + y * stride, rows.data() + (h - 1 - y) * stride, stride);
        if (!target)
            for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the screen is opaque
        return true;
    }

  private:
    // `owner` is weak so that the cache does not keep a mesh alive. A non-zero `vao` marks the
    // slot as taken, even after the owner has gone, until Sweep clears it.
    struct MeshEntry {
        std::weak_ptr<Mesh> owner;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        uint64_t version = 0;
    };
    struct TexEntry {
        std::weak_ptr<render::Texture> owner;
        GLuint tex = 0;
        uint64_t version = 0;
    };
    // The raw owner pointer is only compared, not followed. The slot is freed through the released
    // list rather than by Sweep, and a non-zero `fbo` marks it as taken.
    struct TargetEntry {
        GLuint fbo = 0, color = 0, depth = 0;
        const RenderTexture* owner = nullptr;
    };

    void DeleteMesh(MeshEntry& m) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        if (m.vbo) glDeleteBuffers(1, &m.vbo);
        if (m.ibo) glDeleteBuffers(1, &m.ibo);
        // Resetting the entry makes its slot available to the search in UploadMesh.
        m = {};
    }
    void DeleteTarget(TargetEntry& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteTextures(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = {};
    }

    // Frees the GL objects of meshes and textures nobody holds any more.
    void Sweep() {
        for (auto& m : meshes_)
            if (m.vao && m.owner.expired()) DeleteMesh(m);
        for (auto& t : textures_)
            if (t.tex && t.owner.expired()) {
                glDeleteTextures(1, &t.tex);
                t = {};
            }
    }

    // Returns the GL copy of the mesh, creating it on first use and refilling it when the version
    // differs. The pointer goes into meshes_, so a later call that grows the vector invalidates
    // it.
    MeshEntry* UploadMesh(const std::shared_ptr<Mesh>& mesh) {
        uint32_t h = mesh->backendHandle;
        if (h == 0 || h > meshes_.size() || meshes_[h - 1].owner.lock() != mesh) {
            // New to this backend (or a copy carrying another mesh's handle).
            auto free =
                std::find_if(meshes_.begin(), meshes_.end(), [](const MeshEntry& e) { return !e.vao; });
            if (free == meshes_.end()) {
                meshes_.emplace_back();
                free = meshes_.end() - 1;
            }
            // Slot 0 becomes handle 1, which keeps 0 free to mean no handle.
            h = static_cast<uint32_t>(free - meshes_.begin()) + 1;
            MeshEntry& e = *free;
            e.owner = mesh;
            glGenVertexArrays(1, &e.vao);
            glGenBuffers(1, &e.vbo);
            glGenBuffers(1, &e.ibo);
            glBindVertexArray(e.vao);
            glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
            const GLsizei stride = sizeof(PackedVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(PackedVertex, pos)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(PackedVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offsetof(PackedVertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<void*>(offsetof(PackedVertex, color)));
            // glVertexAttribPointer captures the array buffer bound at the time of the call, so
            // the binding switches to the instance buffer before its attributes are described.
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            // A mat4 attribute takes four locations of one column each. For i = 2 this is location
            // 6, at 32 bytes into the model matrix.
            for (int i = 0; i < 4; ++i) {
                glEnableVertexAttribArray(4 + i);
                glVertexAttribPointer(
                    4 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                    reinterpret_cast<void*>(offsetof(InstanceData, model) + sizeof(float) * 4 * i));
                // A divisor of 1 advances the attribute once per instance instead of once per
                // vertex.
                glVertexAttribDivisor(4 + i, 1);
            }
            glEnableVertexAttribArray(8);
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(offsetof(InstanceData, color)));
            glVertexAttribDivisor(8, 1);
            // Must happen while the vertex array is bound, as the index buffer binding is stored
            // in it.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
            glBindVertexArray(0);
            mesh->backendHandle = h;
        }
        MeshEntry& e = meshes_[h - 1];
        if (e.version != mesh->version()) {
            const Mesh& m = *mesh;
            // The scratch vectors are members so that their memory is reused from one upload to
            // the next.
            scratchVerts_.resize(m.vertices.size());
            for (size_t i = 0; i < m.vertices.size(); ++i) {
                PackedVertex& v = scratchVerts_[i];
                const Vector3 p = m.vertices[i];
                // Optional arrays may be shorter than the vertex array. Missing entries get an
                // upward normal, a zero UV and white, which leaves the material colour unchanged.
                const Vector3 n = i < m.normals.size() ? m.normals[i] : Vector3::up();
                const Vector2 uv = i < m.uv.size() ? m.uv[i] : Vector2::zero();
                const Color c = i < m.colors.size() ? m.colors[i] : Color::white();
                v = {{p.x, p.y, p.z},
                     {n.x, n.y, n.z},
                     {uv.x, uv.y},
                     {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}};
            }
            // Indices past the vertex array would read outside the buffer: drop such triangles.
            scratchIdx_.clear();
            // An incomplete triangle at the end is ignored: 7 indices give t = 0 and t = 3, and
            // the last index is dropped.
            for (size_t t = 0; t + 2 < m.triangles.size(); t += 3)
                if (m.triangles[t] < m.vertices.size() && m.triangles[t + 1] < m.vertices.size() &&
                    m.triangles[t + 2] < m.vertices.size())
                    scratchIdx_.insert(scratchIdx_.end(), m.triangles.begin() + t,
                                       m.triangles.begin() + t + 3);
            glBindVertexArray(0);
            glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(scratchVerts_.size() * sizeof(PackedVertex)),
                         scratchVerts_.data(), GL_DYNAMIC_DRAW);
            // The index upload goes to the buffer recorded in this vertex array, so it has to be
            // bound first.
            glBindVertexArray(e.vao);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(scratchIdx_.size() * sizeof(uint32_t)), scratchIdx_.data(),
                         GL_DYNAMIC_DRAW);
            glBindVertexArray(0);
            // The count of surviving indices, which may be smaller than the mesh's own.
            e.indexCount = static_cast<GLsizei>(scratchIdx_.size());
            e.version = mesh->version();
        }
        return &e;
    }

    // Leaves the texture bound on the active unit and returns its name. Handles work as in
    // UploadMesh, and an unchanged version skips the upload and the filter settings.
    GLuint UploadTexture(const std::shared_ptr<render::Texture>& tex) {
        uint32_t h = tex->backendHandle;
        if (h == 0 || h > textures_.size() || textures_[h - 1].owner.lock() != tex) {
            auto free =
                std::find_if(textures_.begin(), textures_.end(), [](const TexEntry& e) { return !e.tex; });
            if (free == textures_.end()) {
                textures_.emplace_back();
                free = textures_.end() - 1;
            }
            h = static_cast<uint32_t>(free - textures_.begin()) + 1;
            free->owner = tex;
            glGenTextures(1, &free->tex);
            free->version = 0;
            tex->backendHandle = h;
        }
        TexEntry& e = textures_[h - 1];
        glBindTexture(GL_TEXTURE_2D, e.tex);
        if (e.version != tex->version()) {
            const int w = tex->width(), ht = tex->height();
            if (w > 0 && ht > 0 && tex->pixels().size() >= size_t(w) * ht * 4)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, ht, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             tex->pixels().data());
            const bool linear = tex->filter == render::Texture::Filter::Linear;
            const GLint wrap = tex->wrap == render::Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
            if (tex->mipmaps && w > 0 && ht > 0) {
                glGenerateMipmap(GL_TEXTURE_2D);
                // Linear textures blend within and between mip levels; the others pick the nearest
                // texel of the nearest level.
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
            } else {
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
            }
            e.version = tex->version();
            tex->uploadedVersion = tex->version();
        }
        return e.tex;
    }

    // Returns the render texture's framebuffer, building it on first use. Building leaves it
    // bound, which suits BeginCamera because that binds the result straight afterwards.
    GLuint TargetFbo(RenderTexture& rt) {
        uint32_t h = rt.backendHandle;
        if (h == 0 || h > targets_.size() || !targets_[h - 1].fbo || targets_[h - 1].owner != &rt) {
            auto free =
                std::find_if(targets_.begin(), targets_.end(), [](const TargetEntry& e) { return !e.fbo; });
            if (free == targets_.end()) {
                targets_.emplace_back();
                free = targets_.end() - 1;
            }
            h = static_cast<uint32_t>(free - targets_.begin()) + 1;
            TargetEntry& t = *free;
            t.owner = &rt;
            glGenTextures(1, &t.color);
            glBindTexture(GL_TEXTURE_2D, t.color);
            // A null pointer allocates storage without filling it, so the contents are undefined
            // until something is cleared or drawn.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rt.width(), rt.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glGenFramebuffers(1, &t.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
            // With a depth of 0 no buffer is attached, and GL then treats the depth test as
            // passing. Above 16 bits the 24-bit format is used, so a request for 32 also gets 24.
            if (rt.depth() > 0) {
                glGenRenderbuffers(1, &t.depth);
                glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
                glRenderbufferStorage(GL_RENDERBUFFER,
                                      rt.depth() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                                      rt.width(), rt.height());
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
            }
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                Log::Error("render: render texture {}x{} is not usable on this GL driver", rt.width(),
                           rt.height());
            rt.backendHandle = h;
        }
        return targets_[h - 1].fbo;
    }

    GLuint meshProg_ = 0, overlayProg_ = 0, instanceVbo_ = 0, white_ = 0;
    GLuint overlayVao_ = 0, overlayVbo_ = 0, overlayIbo_ = 0;
    GLint uViewProj_ = -1, uTexST_ = -1, uColor_ = -1, uEmission_ = -1, uLit_ = -1, uLightDir_ = -1,
          uLightColor_ = -1, uAmbient_ = -1, uFog_ = -1, uFogColor_ = -1, uFogRange_ = -1, uEye_ = -1,
          uScreen_ = -1;
    std::vector<MeshEntry> meshes_;
    std::vector<TexEntry> textures_;
    std::vector<TargetEntry> targets_;
    std::vector<PackedVertex> scratchVerts_;
    std::vector<uint32_t> scratchIdx_;
    CameraPass pass_;
    int screenW_ = 0, screenH_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace

// Returns null when setup fails and copies the reason only if the caller passed somewhere to put
// it. Needs a current GL context.
std::unique_ptr<RenderBackend> CreateGlBackend(std::string* error) {
    auto b = std::make_unique<GlBackend>();
    std::string err;
    if (!b->Init(err)) {
        if (error) *error = err;
        return nullptr;
    }
    return b;
}

}  // namespace engine
