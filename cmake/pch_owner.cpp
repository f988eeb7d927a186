// The translation unit that owns the shared precompiled header (cmake/Zuvo.cmake).
