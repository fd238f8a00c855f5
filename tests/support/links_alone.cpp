// SPDX-License-Identifier: GPL-3.0-or-later
// An empty program that links one library whole with only the libraries it
// names as dependencies: linking fails when that library uses a symbol of a
// library it does not link (one above it).
int main()
{
    return 0;
}
