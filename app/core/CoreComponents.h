#pragma once

// Registers the start-up, menu and scene-change component types for scene files.
void registerCoreComponents();
