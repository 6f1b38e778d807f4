#version 410 core
// The atlas: 12 x 8 tiles, one per piece (column i mod 12, row i div 12). A piece born
// this frame takes the square of the effect's picture of half-width `size` around its
// birth point; every other tile is carried over from the previous atlas.
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;  // position xy
uniform sampler2D s2Tex;  // size, phase seed, spawned flag
uniform float aspect;

in vec2 uv;
out vec4 fragColor;

const vec2 GRID = vec2( 12.0, 8.0 );

void main()
{
	vec2 tile = floor( uv * GRID );
	int piece = int( tile.y ) * 12 + int( tile.x );
	vec4 s2 = texelFetch( s2Tex, ivec2( piece, 0 ), 0 );
	if( s2.b < 0.5 )
	{
		fragColor = texture( prevAtlas, uv );
		return;
	}
	vec2 loc = fract( uv * GRID ) * 2.0 - 1.0;
	vec2 position = texelFetch( s0Tex, ivec2( piece, 0 ), 0 ).xy;
	fragColor = texture( fxTex, position + loc * s2.r * vec2( 1.0 / aspect, 1.0 ) );
}
