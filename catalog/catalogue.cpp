// The catalogue object and the trampoline (placeholder).
