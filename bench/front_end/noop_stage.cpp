// A stage program that does nothing, so that a run measures the front-end alone.
int main() { return 0; }
