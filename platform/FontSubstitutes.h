#pragma once

// The pages are laid out for "Segoe UI", which only Windows ships. Elsewhere a face with close
// metrics stands in, so fixed-width buttons do not clip their labels.
void installFontSubstitutes();

// Picks the font engine of the windowing layer. Must run before the application object exists.
void selectFontEngine();
