#pragma once

// Registers the viewer's component types for scene files: loading, undo and reset, navigation,
// picking and selection, the tree and the part search.
void registerViewerComponents();
