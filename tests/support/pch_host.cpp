// An empty program whose only job is to own the tests' precompiled header
// (TestPrelude.h), which every test target reuses.
int main() { return 0; }
