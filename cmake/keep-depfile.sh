#!/bin/sh
# Compiler launcher of the units the layer check reads, in a Ninja build
# (cmake/Layers.cmake): runs the compiler (or the next launcher) as given,
# then keeps a copy of the dependency file it wrote (-MF <file>) as
# <file>.kept, since Ninja moves the file into its own log and deletes it.
depfile=""
take=0
for argument in "$@"; do
    if [ "$take" = 1 ]; then
        depfile=$argument
        take=0
    elif [ "$argument" = "-MF" ]; then
        take=1
    fi
done
if [ -n "$depfile" ]; then
    rm -f "$depfile.kept"
fi
"$@" || exit
if [ -n "$depfile" ] && [ -f "$depfile" ]; then
    cp -f "$depfile" "$depfile.kept"
fi
