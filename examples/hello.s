// hello.s - a small macro of global data: the greeting it shows, the number of times it may be
// shown, and a few settings of its own.

constant MaxGreetings = 3, Verbose

string greeting[32] = "Hello from Quib"
string farewell[] = "Goodbye"
integer shown = 0, limit = MaxGreetings
