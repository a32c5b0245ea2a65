// DISKPREP: prepares the data files on the floppy in drive B.
int main() { return 1; }
