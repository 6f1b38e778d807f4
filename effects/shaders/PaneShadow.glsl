// This part: the panes' soft shadows on the floor.

// Pane p's shadow at P, with ext its half extent: under its foot on the floor line, spread
// as wide as the pane and fading with its height.
float paneShadow( Piece p, vec2 ext, vec2 P )
{
	float fy = floorY();
	float hgt = max( p.pos.y - fy, 0.0 );
	vec2 sp = vec2( P.x - p.pos.x, ( P.y - fy ) * 6.0 );
	return exp( -dot( sp, sp ) / ( ext.x * ext.x * 1.2 + 1e-4 ) ) * exp( -hgt * 4.0 ) * p.alpha;
}

// Below this a shadow is left out; its darkness would change by less than 1/2000.
float shadowFloor() { return 1e-3; }

// The box (lower left in .xy, upper right in .zw) outside which pane p's shadow stays below
// shadowFloor(); an empty box (.z < .x) where it does everywhere.
vec4 shadowBox( Piece p, vec2 ext )
{
	float fy = floorY();
	float peak = exp( -max( p.pos.y - fy, 0.0 ) * 4.0 ) * p.alpha;
	if( peak <= shadowFloor() ) return vec4( 1.0, 1.0, 0.0, 0.0 );
	float reach = sqrt( ( ext.x * ext.x * 1.2 + 1e-4 ) * log( peak / shadowFloor() ) ) * 1.001;
	return vec4( p.pos.x - reach, fy - reach / 6.0, p.pos.x + reach, fy + reach / 6.0 );
}
