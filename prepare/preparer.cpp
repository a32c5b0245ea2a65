// The preparers' shared body (placeholder).
