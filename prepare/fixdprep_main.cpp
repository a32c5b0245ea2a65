// FIXDPREP: prepares the data files in the current directory.
int main() { return 1; }
