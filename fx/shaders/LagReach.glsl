#version 410 core
// The most the picture's lag can move the output anywhere in each block of the frame: the
// largest spring displacement, limited as the lag limits it, among the texels of the
// inertia field that a sample in the block blends. Where all of them lie below the
// displacement at which the lag sets in, a blend of them does too, and there is no lag.
uniform sampler2D inertiaField;
uniform ivec2 blocks;
out vec4 fragColor;

void main()
{
	ivec2 field = textureSize( inertiaField, 0 );
	ivec2 block = ivec2( gl_FragCoord.xy );
	ivec2 first = max( block * field / blocks - 1, ivec2( 0 ) );
	ivec2 last = min( ( block + 1 ) * field / blocks + 1, field - 1 );
	float reach = 0.0;
	for( int y = first.y; y <= last.y; y++ )
		for( int x = first.x; x <= last.x; x++ )
		{
			float displacement = length( texelFetch( inertiaField, ivec2( x, y ), 0 ).rg );
			if( displacement >= 0.0015 ) reach = max( reach, min( displacement, 0.02 ) );
		}
	fragColor = vec4( reach );
}
