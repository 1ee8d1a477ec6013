#pragma once
// The scenes that content code builds, registered with engine::SceneManager by name.
namespace content {

// The scene `vanto` opens when no --scene is given.
inline constexpr const char* kDefaultScene = "Menu";

// Registers every content scene (each content sub-folder adds its own; see content/CMakeLists.txt).
// Calling it again does nothing.
void RegisterScenes();

}  // namespace content
