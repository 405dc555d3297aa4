#pragma once

// Registers the window for learning sessions with the editor registry.
void RegisterSessionEditor();
