#pragma once

// The pages are laid out for "Segoe UI", which only Windows ships. Elsewhere a face with close
// metrics stands in, so fixed-width buttons do not clip their labels.
void installFontSubstitutes();
