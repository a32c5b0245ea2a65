// XFERDISK: moves a catalogue from drive A to a prepared record file.
int main() { return 1; }
