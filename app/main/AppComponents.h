#pragma once

// Registers every component type that the app's scene files may name: the engine's and the app's.
void registerAppComponents();
