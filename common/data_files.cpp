// The data files (placeholder).
