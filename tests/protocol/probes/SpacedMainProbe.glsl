// "void main ()" is not the effect's main to the assembly: the program gets two.
void main ()
{
	fragColor = vec4( 1.0 );
}
