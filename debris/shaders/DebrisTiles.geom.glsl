#version 410 core
// The final picture is drawn tile by tile: each tile gathers the living pieces whose
// reach overlaps it and those whose floor shadow does, in two 96-bit sets. The rendering
// draws the tiles where either set has a piece, carrying the sets; the copy of the
// effect's picture (built with EMPTY_TILES) draws all other tiles, so that every pixel
// is written once. The reach is the one the rendering culls with.
layout( points ) in;
layout( triangle_strip, max_vertices = 4 ) out;

uniform sampler2D tableTex;  // the piece table
uniform ivec2 tiles;         // columns, rows
uniform float aspect;

flat in int tile[];
out vec2 uv;
flat out uvec3 pieces;
flat out uvec3 shadows;

const int PIECES = 96;
const int ROW_REACH = 0, ROW_SHADOW = 1;
// The floor shadow's fall-off, exp(-d^2 / (2 sigma^2)), is below 1e-7 beyond six sigma.
const float SHADOW_SIGMAS = 6.0;

void main()
{
	vec2 cell = vec2( float( tile[0] % tiles.x ), float( tile[0] / tiles.x ) );
	vec2 lo = cell / vec2( tiles );
	vec2 hi = ( cell + 1.0 ) / vec2( tiles );
	uvec3 reached = uvec3( 0u );
	uvec3 shadowed = uvec3( 0u );
	for( int i = 0; i < PIECES; ++i )
	{
		vec4 reach = texelFetch( tableTex, ivec2( i, ROW_REACH ), 0 );  // centre, reach
		vec2 reachLo = vec2( ( reach.x - reach.z ) / aspect, reach.y - reach.z );
		vec2 reachHi = vec2( ( reach.x + reach.z ) / aspect, reach.y + reach.z );
		if( all( lessThanEqual( reachLo, hi ) ) && all( greaterThanEqual( reachHi, lo ) ) )
			reached[i / 32] |= 1u << uint( i % 32 );
		if( lo.y < 0.08 )
		{
			vec4 shadow = texelFetch( tableTex, ivec2( i, ROW_SHADOW ), 0 );  // x, 2 size^2, strength, height
			float sigma = sqrt( shadow.y * 0.5 );
			if( shadow.w < 0.2 && ( shadow.x - SHADOW_SIGMAS * sigma ) / aspect <= hi.x
			    && ( shadow.x + SHADOW_SIGMAS * sigma ) / aspect >= lo.x )
				shadowed[i / 32] |= 1u << uint( i % 32 );
		}
	}
	bool empty = all( equal( reached | shadowed, uvec3( 0u ) ) );
#ifdef EMPTY_TILES
	if( !empty ) return;
#else
	if( empty ) return;
#endif
	for( int corner = 0; corner < 4; ++corner )
	{
		uv = vec2( corner % 2 == 0 ? lo.x : hi.x, corner < 2 ? lo.y : hi.y );
		pieces = reached;
		shadows = shadowed;
		gl_Position = vec4( uv * 2.0 - 1.0, 0.0, 1.0 );
		EmitVertex();
	}
	EndPrimitive();
}
