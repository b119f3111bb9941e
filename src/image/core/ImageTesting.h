#pragma once
// Test hooks of the image layer; not part of what callers use.

// The process-wide point transform back to its load-time state (all zero).
void ResetPTTransformer();

// The PDF input back to its state at load: plug-in closed, no pages listed,
// no folder set.
void ResetPdfInput();
