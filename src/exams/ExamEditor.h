#pragma once

// Registers the window for exam collections with the editor registry.
void RegisterExamEditor();
