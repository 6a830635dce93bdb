#pragma once

// Registers the camera controls for scene files: CameraMovement, RotateAxis, Zoom and MoveCamera,
// with the fields a scene may set and their bindable operations. Call once at start-up (again is
// harmless).
void registerCameraComponents();
