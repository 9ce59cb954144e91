// Entry point of the layer checks (cmake/Lumentra.cmake): each links one library whole against
// the libraries it may call; the program is never run.
int main() { return 0; }
