// Entry point: hands control to the platform layer, which calls the game's boot.
int main() { return 0; }
