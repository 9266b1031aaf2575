// Placeholder entry until the engine entry point lands.
int main() { return 0; }
