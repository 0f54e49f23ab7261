// Keeps the archive non-empty while the library has no sources of its own.
