#pragma once

namespace engine {

// Where an opening of a model bundle stands (BundleOpener), in the order an opening passes
// them; an opening ends in Opened, Failed or Cancelled.
enum class OpenStage {
    Download,   // the bundle comes over the network (skipped for a bundle read from the device)
    Read,       // a worker reads it and makes its meshes and materials
    Build,      // its objects are made on the main thread, a slice per frame
    Place,      // the model goes into the scene
    Colliders,  // its parts get their colliders and boxes, a slice per frame (hierarchies on first ray)
    Opened,     // the model stands in the scene, ready to be shown
    Failed,     // see BundleOpener::error()
    Cancelled,
};

}  // namespace engine
