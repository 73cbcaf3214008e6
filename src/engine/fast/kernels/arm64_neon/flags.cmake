# arm64, where every processor has NEON: the build's own flags.
set(kernel_processors "^(aarch64|arm64|ARM64)$")
set(kernel_flags "")
