// The target that owns the precompiled system headers which every other target reuses.
