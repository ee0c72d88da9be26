// A program that carries the program file's resources and nothing else: the release tests
// read its version record, built with a version of their own.
int main()
{
    return 0;
}
