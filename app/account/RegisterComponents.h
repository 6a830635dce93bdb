#pragma once

// Registers the registration scene's component types for scene files.
void registerRegisterComponents();
