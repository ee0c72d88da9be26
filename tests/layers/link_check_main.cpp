// The layer link checks are built, never run: their objects come whole from the libraries.
int main()
{
    return 0;
}
