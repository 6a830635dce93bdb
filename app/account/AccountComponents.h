#pragma once

// Registers the sign-in and registration scenes' component types for scene files.
void registerAccountComponents();
