/*
 * Manages the lifetime, reuse and readback of offscreen targets. Temporary targets come from a
 * small per-thread pool and go back to it on release, while pixel reads are passed to the backend
 * of the current render system. PNG saving reads into a CPU texture first and then encodes that.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Image.h"
#include "engine/render/RenderInternal.h"
#include "engine/render/RenderSystem.h"

namespace engine {

namespace render_detail {
// Per thread, as runtimes are: a headless run on another thread keeps its own.
std::vector<uint32_t>& ReleasedTargets() {
    thread_local std::vector<uint32_t> r;
    return r;
}
}  // namespace render_detail

namespace {
std::vector<std::shared_ptr<RenderTexture>>& Pool() {
    thread_local std::vector<std::shared_ptr<RenderTexture>> p;
    return p;
}
}  // namespace

RenderTexture::~RenderTexture() {
    // The handle is only queued here for the backend to collect; zero means there is nothing to
    // hand over.
    if (backendHandle) render_detail::ReleasedTargets().push_back(backendHandle);
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits) {
    auto& pool = Pool();
    for (auto it = pool.begin(); it != pool.end(); ++it)
        if ((*it)->width() == width && (*it)->height() == height && (*it)->depth() == depthBits) {
            // Size and depth must match exactly. The pointer is copied before the erase, which
            // would otherwise drop the pool's reference too early.
            auto rt = *it;
            pool.erase(it);
            return rt;
        }
    return std::make_shared<RenderTexture>(width, height, depthBits);
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt) {
    if (!rt) return;
    auto& pool = Pool();
    // Without this check a double release would let two later callers receive the same target.
    if (std::find(pool.begin(), pool.end(), rt) != pool.end()) return;
    pool.push_back(rt);
    // At most four targets stay pooled; the oldest goes first and is destroyed once nobody else
    // holds it.
    if (pool.size() > 4) pool.erase(pool.begin());
}

bool RenderTexture::ReadPixels(render::Texture& into) const {
    RenderSystem* rs = RenderSystem::Current();
    if (!rs) return false;
    return rs->backend().ReadPixels(this, into);
}

std::shared_ptr<render::Texture> RenderTexture::ReadPixels() const {
    auto tex = std::make_shared<render::Texture>(width_, height_);
    if (!ReadPixels(*tex)) return nullptr;
    return tex;
}

bool RenderTexture::SavePNG(const std::string& path, std::string* error) const {
    render::Texture tex(width_, height_);
    if (!ReadPixels(tex)) {
        if (error) *error = "no renderer is running to read the render texture";
        return false;
    }
    return render::SavePNG(tex, path, error);
}

}  // namespace engine
