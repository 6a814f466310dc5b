// Stub: replaced by the object-file dumper.
int main() { return 0; }
