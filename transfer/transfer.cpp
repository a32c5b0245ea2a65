// The transfer utility's body (placeholder).
